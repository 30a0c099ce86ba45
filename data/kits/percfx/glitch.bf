[General]
Version=Boomforge v1.0
Comment=Glitch: tone and ring-modulated waves, 8 bit, 2 kHz
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=140
F1=1200
F2=300
Droop=0
Phase=0
Envelope=0,100 3000,80 4500,15 8000,0 
[Noise]
On=0
Level=128
Slope=0
Envelope=0,100 1000,10 3000,0 
[Overtones]
On=1
Level=120
F1=333
Wave1=2
Track1=0
F2=777
Wave2=4
Track2=0
Filter=0
Method=2
Param=70
Envelope1=0,100 3000,80 4500,15 8000,0 
Envelope2=0,100 6000,100 6001,0 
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
On=1
Clipping=6
Bits=4
Rate=6
