[General]
Version=Boomforge v1.0
Comment=Kick with a tracking overtone: a sine at twice the tone follows the pitch sweep
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=160
F1=190
F2=55
Droop=35
Phase=0
Envelope=0,100 1500,85 6000,45 17000,0 
[Noise]
On=0
Level=128
Slope=0
Envelope=0,100 1000,10 3000,0 
[Overtones]
On=1
Level=95
F1=380
Wave1=0
Track1=1
F2=125
Wave2=0
Track2=0
Filter=0
Method=0
Param=0
Envelope1=0,100 800,50 3000,15 6000,0 
Envelope2=0,100 800,50 3000,0 
[NoiseBand]
On=0
Level=128
F=630
dF=50
Envelope=0,100 1500,20 3750,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
