[General]
Version=Boomforge v1.0
Comment=Long deep kick: 130 to 45 Hz, hard click at 90 degrees
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=160
F1=130
F2=45
Droop=40
Phase=90
Envelope=0,100 4000,80 16000,40 34000,0 
[Noise]
On=0
Level=128
Slope=0
Envelope=0,100 1000,10 3000,0 
[Overtones]
On=0
Level=128
F1=200
Wave1=0
Track1=0
F2=125
Wave2=0
Track2=0
Filter=0
Method=0
Param=50
Envelope1=0,100 2500,20 6250,0 
Envelope2=0,100 2000,20 5000,0 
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
