[General]
Version=Boomforge v1.0
Comment=Rim shot: a 1750 Hz ping over a 500 Hz overtone
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=128
F1=1750
F2=1650
Droop=0
Phase=0
Envelope=0,100 150,50 800,0 
[Noise]
On=1
Level=55
Slope=50
Envelope=0,100 150,0 
[Overtones]
On=1
Level=110
F1=500
Wave1=0
Track1=0
F2=125
Wave2=0
Track2=0
Filter=0
Method=0
Param=0
Envelope1=0,100 400,40 1500,0 
Envelope2=0,100 400,40 1500,0 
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
